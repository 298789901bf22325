'use strict';
// What the lobby puts over itself when a player comes back from a table: an
// interstitial (a house video, first thing) and, two and a half seconds on,
// the video-reward panel. A person closes them before going on.

const { waitFor } = require('./client');

async function shown(client, path) {
  const r = await client.ask(`text ${path}`);
  return r.ok && r.shown;
}

async function closeLobbyOffers(client, timeout = 15000) {
  await waitFor(() => shown(client, 'Canvas/RewardsAds/Popup/Box/Title'), 'the video-reward panel', timeout);
  if (await shown(client, 'HouseAdOverlay/Top/Countdown')) await client.click('HouseAdOverlay/Top/Close');
  // A popup still opening does not close; the press is repeated as a person would.
  await waitFor(async () => {
    await client.ask('click Canvas/RewardsAds/Popup/Box/Close');
    await new Promise((r) => setTimeout(r, 400));
    return !(await shown(client, 'Canvas/RewardsAds/Popup/Box/Title'));
  }, 'the panel closed', 8000);
}

module.exports = { closeLobbyOffers, shown };
