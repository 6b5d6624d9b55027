#include <iostream>

#include "apps/sortie/Cli.h"
#include "apps/sortie/Play.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = sortie::parseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "sortie: " << error << "\n" << "Run 'sortie --help' for usage.\n";
        return 2;
    }
    if (options->command == sortie::Command::Help || options->help) {
        std::cout << sortie::usage(options->command);
        return 0;
    }
    switch (options->command) {
        case sortie::Command::Play: return sortie::runPlay(*options);
        case sortie::Command::Validate: return sortie::runValidate(*options);
        case sortie::Command::Scenario: return sortie::runScenarios(*options);
        case sortie::Command::Help: break;
    }
    return 0;
}
