#include "ui/StartupCatalogue.h"

#include "catalogue/CatalogueLoader.h"
#include "catalogue/CatalogueRecords.h"
#include "ui/Application.h"

#include <QByteArray>
#include <QFile>
#include <string>

namespace telvoro {
namespace {

class WindowLoaderHost final : public LoaderFrontEnd {
public:
    void showMissingFile(const std::string& message) override {
        // the message names a path, whose bytes are in the file system's encoding
        Application::instance().showMessage(QFile::decodeName(QByteArray::fromStdString(message)));
    }
    void requestEnd() override { Application::instance().requestEnd(); }
};

} // namespace

void loadProgramCatalogue(std::string_view directory) {
    WindowLoaderHost host;
    loadCatalogue(directory, programCatalogue(), host);
}

} // namespace telvoro
