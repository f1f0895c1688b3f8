#include "help/zebhelp.h"

int main() { return ZebHelpMain(); }
