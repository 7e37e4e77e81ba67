#  include <high/a.h>
