// A device-layer file that reaches the top.
#include "main/top.h"
#include "platform/fine.h"
