#include "ui/Program.h"

#include "ui/Application.h"
#include "ui/Unit1.h"

namespace telvoro {
namespace {

// Points a program-wide window name at a window for as long as the window lives.
template <typename Window>
class Named {
public:
    Named(Window*& name, Window& window) : m_name(name) { m_name = &window; }
    Named(const Named&) = delete;
    Named& operator=(const Named&) = delete;
    ~Named() { m_name = nullptr; }

private:
    Window*& m_name;
};

} // namespace

int runProgram(Application& app, const std::string& catalogueDirectory) {
    TForm1 form(catalogueDirectory);
    const Named formName(Form1, form);
    return app.run(form);
}

} // namespace telvoro
