// A folder that has no place in the order.
#include "platform/fine.h"
