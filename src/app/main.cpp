// melvorad: the alarm receiver of the station.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("QMX2");
    QMainWindow fenster;
    fenster.setWindowTitle("QMX2");
    fenster.resize(800, 600);
    fenster.show();
    return app.exec();
}
