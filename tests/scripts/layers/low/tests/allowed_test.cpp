#include <tests/support/helper.h>
#include "low/ok.h"
