// A screen including its own folder: allowed.
#include "table/Seat.h"
