// The program `kivora`.
#include "kivora_app/entry.hpp"

int main(int argc, char** argv) { return kivora_app::main(argc, argv); }
