	#	include "high/a.h"
