#pragma once

namespace filomark {

// Registers the engine that runs the SQL text of every TVellQuery (Open and
// ExecSQL). Programs and tests call it once at start; calling it again is
// harmless.
void InstallQueryEngine();

} // namespace filomark
