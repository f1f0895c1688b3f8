#include "setup/zebsetup.h"

int main() { return ZebSetupMain(); }
