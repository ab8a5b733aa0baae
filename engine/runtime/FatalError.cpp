/*
 * Shows a load error box and, in the fatal form, ends the process.
 */
#include "engine/runtime/FatalError.h"

#include <cstdlib>

#include "engine/platform/MessageBox.h"

std::string FatalLoadErrorText(const std::string& fileName) {
    return "Ошибка загрузки \"" + fileName + "\".\n" +
           "Файл не найден или ошибка синтаксиса. Например: не закрыт какой-либо узел";
}

void ShowLoadError(const std::string& fileName) { ShowMessageBox(fileName, FatalLoadErrorText(fileName)); }

void FatalLoadError(const std::string& fileName) {
    ShowLoadError(fileName);
    // _Exit runs no atexit handlers and no static destructors.
    std::_Exit(-1);
}
