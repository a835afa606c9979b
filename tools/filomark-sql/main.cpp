#include <cstring>
#include <iostream>

// The engine's shell. Until statements can run it reports what was built.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "filomark-sql 0.1.0 (engine 5.40)\n";
            return 0;
        }
    }
    std::cerr << "usage: filomark-sql [--version]\n";
    return 2;
}
