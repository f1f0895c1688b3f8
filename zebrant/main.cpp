/*
 * Passes the arguments to ZebrantMain and returns its result as exit code.
 */
#include "zebrant/zebrant.h"

int main(int argc, char** argv) { return zebrant::ZebrantMain(argc, argv); }
