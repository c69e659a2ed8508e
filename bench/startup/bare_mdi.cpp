// bare_mdi: the floor of the start-up benchmark, a Qt 6 main window with an MDI area and
// nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QMdiArea(&window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
