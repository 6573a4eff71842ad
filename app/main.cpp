// The program `kivora`.
#include "run/entry.hpp"

int main(int argc, char** argv) { return kivora_app::main(argc, argv); }
