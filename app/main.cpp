#include "app/CipherApp.h"

CCipherApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
