#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tavlen");
    QApplication::setApplicationName("Tavlen");
    return 0;
}
