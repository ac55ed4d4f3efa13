// The top may include any lower layer.
#include "platform/fine.h"
