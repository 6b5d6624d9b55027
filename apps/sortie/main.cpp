#include <iostream>

#include "apps/sortie/Cli.h"
#include "apps/sortie/Play.h"

int main(int argc, char** argv) {
    // What the game prints and what it logs (standard error) keep their order in a terminal or
    // a shared pipe: standard output is flushed at every write.
    std::cout << std::unitbuf;
    std::string error;
    const auto options = sortie::parseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "sortie: " << error << ". " << sortie::helpHint(argc, argv) << "\n";
        return 2;
    }
    if (options->command == sortie::Command::Version) {
        std::cout << sortie::versionText();
        return 0;
    }
    if (options->command == sortie::Command::Help || options->help) {
        std::cout << sortie::usage(options->command);
        return 0;
    }
    switch (options->command) {
        case sortie::Command::Play:
            return sortie::runPlay(*options);
        case sortie::Command::Validate:
            return sortie::runValidate(*options);
        case sortie::Command::Scenario:
            return sortie::runScenarios(*options);
        case sortie::Command::Help:
        case sortie::Command::Version:
            break;
    }
    return 0;
}
