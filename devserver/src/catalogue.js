'use strict';
// What the server sells and pays: the price lists and reward tables that the
// client reads from the login data and the details document, and that the
// server checks every request against.

const BOOT_AMOUNTS = [100, 500, 1000, 5000, 10000, 50000, 100000];

const START_BALANCE = { Silver: 1000000, Gold: 25000, Diamonds: 50 };

const DAILY_BONUS = 5000; // silver, once per calendar day at the first socket login

const DIAMOND_PRICE = 5000; // silver chips per diamond

// Invitations: the sharer's reward per friend, the friend's reward, and how
// many friends count.
const INVITE = { limit: 10, reward: 400000, invitedReward: 80000 };

// Twelve wheel slots, 30 degrees apart. Type 0 silver, 1 diamonds, 2 spins.
const SPIN_OPTIONS = [
  { Value: 5000, Type: 0 },
  { Value: 2, Type: 1 },
  { Value: 10000, Type: 0 },
  { Value: 1, Type: 2 },
  { Value: 25000, Type: 0 },
  { Value: 5, Type: 1 },
  { Value: 2500, Type: 0 },
  { Value: 50000, Type: 0 },
  { Value: 1, Type: 1 },
  { Value: 15000, Type: 0 },
  { Value: 2, Type: 2 },
  { Value: 100000, Type: 0 },
];
// How often each slot comes up: the big prizes are rare.
const SPIN_WEIGHTS = [14, 8, 12, 8, 8, 3, 16, 4, 10, 10, 5, 2];
const SPIN_PRICE = 10; // diamonds per paid spin
const FREE_SPINS_PER_DAY = 1;

// Video-ad reward slots, collected in order; the row starts again after the period.
const AD_LIST = [
  { Silver: 2000, Diamonds: 0 },
  { Silver: 4000, Diamonds: 0 },
  { Silver: 0, Diamonds: 1 },
  { Silver: 8000, Diamonds: 0 },
  { Silver: 0, Diamonds: 3 },
];
const AD_PERIOD_SECONDS = 4 * 3600;

// Gift catalogue: Id is the index into the client's gift list.
const GIFTS = [
  { Id: 0, Price: 50, IsActive: 1, IsNew: 0 },
  { Id: 1, Price: 100, IsActive: 1, IsNew: 0 },
  { Id: 2, Price: 200, IsActive: 1, IsNew: 0 },
  { Id: 3, Price: 500, IsActive: 1, IsNew: 1 },
  { Id: 4, Price: 1000, IsActive: 1, IsNew: 0 },
  { Id: 5, Price: 2000, IsActive: 1, IsNew: 0 },
  { Id: 6, Price: 5000, IsActive: 1, IsNew: 1 },
  { Id: 7, Price: 10000, IsActive: 1, IsNew: 0 },
  { Id: 8, Price: 0, IsActive: 1, IsNew: 0 },
  { Id: 9, Price: 25000, IsActive: 0, IsNew: 0 },
];

// Dealers the table can hire: index = dealer id, the same list and prices
// as the client's dealer service (a change is refused unless the client
// asks the price the server holds).
const DEALERS = [
  { name: 'Asha', silverPrice: 5000, goldPrice: 50 },
  { name: 'Ravi', silverPrice: 10000, goldPrice: 100 },
  { name: 'Meera', silverPrice: 25000, goldPrice: 250 },
];

const TIP_MINIMUM = { silver: 50, gold: 10 };

// Family tables: validity in hours and the diamond price.
const FAMILY_OPTIONS = [
  { TableValidity: 24, PriceDiamond: 10 },
  { TableValidity: 48, PriceDiamond: 18 },
  { TableValidity: 72, PriceDiamond: 25 },
  { TableValidity: 168, PriceDiamond: 50 },
];

// Coupon codes; each account redeems a code once.
const COUPONS = {
  WELCOME: { Silver: 50000, Gold: 0, Diamonds: 0, Message: 'Welcome bonus redeemed!' },
  KALVORA10: { Silver: 0, Gold: 0, Diamonds: 10, Message: '10 diamonds added!' },
  GOLDRUSH: { Silver: 0, Gold: 1000, Diamonds: 0, Message: '1,000 gold chips added!' },
};

const NEWS = [
  { NewsId: 1, Title: 'Welcome to Kalvora', Detail: 'Sit down, play blind or seen, and may the Ace be with you.', Type: 0, Image: '' },
  { NewsId: 2, Title: 'Variations', Detail: 'Variation tables let the dealer pick AK47, Muflis, 999, Lucky 13 and more each round.', Type: 0, Image: '' },
  { NewsId: 3, Title: 'Family tables', Detail: 'Rent a family table with diamonds and play with the people you choose.', Type: 0, Image: '' },
];

module.exports = {
  BOOT_AMOUNTS,
  START_BALANCE,
  DAILY_BONUS,
  DIAMOND_PRICE,
  INVITE,
  SPIN_OPTIONS,
  SPIN_WEIGHTS,
  SPIN_PRICE,
  FREE_SPINS_PER_DAY,
  AD_LIST,
  AD_PERIOD_SECONDS,
  GIFTS,
  DEALERS,
  TIP_MINIMUM,
  FAMILY_OPTIONS,
  COUPONS,
  NEWS,
};
