// Implementation pending.
#include "app/printing.h"
