'use strict';
// A small seeded generator (sfc32) so that one --seed reproduces the
// shuffles and every other chance decision of a run.

function sfc32(a, b, c, d) {
  return () => {
    a >>>= 0;
    b >>>= 0;
    c >>>= 0;
    d >>>= 0;
    let t = (a + b) | 0;
    a = b ^ (b >>> 9);
    b = (c + (c << 3)) | 0;
    c = (c << 21) | (c >>> 11);
    d = (d + 1) | 0;
    t = (t + d) | 0;
    c = (c + t) | 0;
    return (t >>> 0) / 4294967296;
  };
}

class Random {
  constructor(seed) {
    const s = Number(seed) >>> 0;
    this.next = sfc32(0x9e3779b9, s, s ^ 0x243f6a88, 0xb7e15162 ^ (s << 1));
    for (let i = 0; i < 16; i++) this.next();
  }

  // Whole number in [0, n).
  int(n) {
    return Math.floor(this.next() * n);
  }

  // Whole number in [lo, hi].
  range(lo, hi) {
    return lo + this.int(hi - lo + 1);
  }

  chance(p) {
    return this.next() < p;
  }

  pick(list) {
    return list[this.int(list.length)];
  }

  weighted(weights) {
    const total = weights.reduce((s, w) => s + w, 0);
    let r = this.next() * total;
    for (let i = 0; i < weights.length; i++) {
      r -= weights[i];
      if (r < 0) return i;
    }
    return weights.length - 1;
  }

  shuffle(list) {
    for (let i = list.length - 1; i > 0; i--) {
      const j = this.int(i + 1);
      [list[i], list[j]] = [list[j], list[i]];
    }
    return list;
  }

  // An independent generator for one table, drawn from this one.
  fork() {
    return new Random(Math.floor(this.next() * 4294967296));
  }
}

// A fresh 52-card deck, shuffled. Type 1 Club .. 4 Spade, Value 2 .. 14.
function shuffledDeck(rng) {
  const deck = [];
  for (let t = 1; t <= 4; t++) for (let v = 2; v <= 14; v++) deck.push({ Type: t, Value: v });
  return rng.shuffle(deck);
}

module.exports = { Random, shuffledDeck };
