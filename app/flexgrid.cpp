// Implementation pending.
#include "app/flexgrid.h"
