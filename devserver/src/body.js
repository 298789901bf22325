'use strict';
// A request's body, read whole up to a size. What grows past the size is
// refused as it arrives (the answer is given, the request destroyed), so no
// client can make the server hold more than the limit.

function readBody(req, limit, tooLarge, then) {
  const chunks = [];
  let size = 0;
  let aborted = false;
  req.on('data', (c) => {
    if (aborted) return;
    size += c.length;
    if (size > limit) {
      aborted = true;
      tooLarge();
      req.destroy();
      return;
    }
    chunks.push(c);
  });
  req.on('error', () => {});
  req.on('end', () => {
    if (aborted) return;
    then(Buffer.concat(chunks));
  });
}

module.exports = { readBody };
