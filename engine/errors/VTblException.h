#pragma once

#include "errors/Exception.h"

namespace filomark {

// An error the engine detects itself (SQL text, typing, planning, execution,
// conversion), identified by a native code whose text comes from one table.
// Message: [component name ": "] text " - Native error: " NNNNN.
class VTblException : public Exception {
public:
    explicit VTblException(int nativeCode, const std::string& componentName = {},
                           const FormatArgs& args = {});

    int NativeError() const { return nativeError_; }
    int MessageIndex() const { return messageIndex_; }

    // The raw pattern of a code; "Unknown error" for a code the table lacks.
    static const std::string& MessageText(int nativeCode);
    // The position of a code's text in the message table (0 when unlisted).
    static int MessageIndexOf(int nativeCode);
    static std::string ComposeMessage(int nativeCode, const std::string& componentName,
                                      const FormatArgs& args);

private:
    int nativeError_;
    int messageIndex_;
};

} // namespace filomark
