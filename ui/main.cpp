#include "catalogue/CatalogueLoader.h"
#include "ui/Application.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    telvoro::Application app(argc, argv);
    return telvoro::runProgram(app, telvoro::programDirectory());
}
