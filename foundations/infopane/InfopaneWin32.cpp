// TEMP STUB
#include "Infopane.h"
int infopaneShowInfopane(const INFOPANEINFO*) { return 0; }
