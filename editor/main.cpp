#include "editor/zebinfo.h"

int main() { return ZebInfoMain(); }
