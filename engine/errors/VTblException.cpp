/*
 * Builds VTblException by composing its message once in the constructor. It records the native
 * code and its message-table index, both found through NativeErrorTextIndex, so an unlisted code
 * reads "Unknown error" at index 0.
 */
#include "errors/VTblException.h"

#include "errors/NativeErrorTable.h"

namespace filomark {

VTblException::VTblException(int nativeCode, const std::string& componentName,
                             const FormatArgs& args)
    : Exception(ComposeMessage(nativeCode, componentName, args)),
      nativeError_(nativeCode),
      messageIndex_(MessageIndexOf(nativeCode))
{
}

const std::string& VTblException::MessageText(int nativeCode)
{
    return NativeErrorTexts()[static_cast<std::size_t>(MessageIndexOf(nativeCode))];
}

int VTblException::MessageIndexOf(int nativeCode)
{
    return NativeErrorTextIndex(nativeCode);
}

std::string VTblException::ComposeMessage(int nativeCode, const std::string& componentName,
                                          const FormatArgs& args)
{
    std::string message;
    if (!componentName.empty())
        message = componentName + ": ";
    const std::string& pattern = MessageText(nativeCode);
    // Without arguments the pattern is used verbatim, so any % sequence in it, even %%, stays as
    // written.
    message += args.empty() ? pattern : FormatMessage(pattern, args);
    message += " - Native error: ";
    // "%5d" with its blanks turned into zeros, as the engine has always shown
    // codes (a negative code thus reads "000-1").
    std::string code = FormatMessage("%5d", {static_cast<std::int64_t>(nativeCode)});
    for (char& c : code)
        if (c == ' ')
            c = '0';
    message += code;
    return message;
}

} // namespace filomark
