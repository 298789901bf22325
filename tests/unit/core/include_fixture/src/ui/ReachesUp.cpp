// A lower folder reaching up into a screen: the include check must refuse it.
#include "table/Seat.h"
