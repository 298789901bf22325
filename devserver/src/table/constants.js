'use strict';
// The numbers of a table that its files share with each other and with the
// server's other parts.

const SEATS = 5;
const POT_LIMIT_BOOTS = 1024;
const NO_CARD = { Type: 0, Value: 0 };
const MAX_TIMEOUT_ROUNDS = 2;
const RECONNECT_GRACE_MS = 10000;

const VARIATION_ROOMS = new Set([1, 3, 5, 7]);
const PUBLIC_ROOMS = new Set([0, 1, 4, 5]);
const FAMILY_ROOMS = new Set([6, 7]);

const V = { SIMPLE: 0, JOKER: 2, FACE_OFF: 4, FOUR_X_BOOT: 7, COLOR_JOKER: 10, CHATTI_BAAT: 13 };

module.exports = { SEATS, POT_LIMIT_BOOTS, NO_CARD, MAX_TIMEOUT_ROUNDS, RECONNECT_GRACE_MS, VARIATION_ROOMS, PUBLIC_ROOMS, FAMILY_ROOMS, V };
