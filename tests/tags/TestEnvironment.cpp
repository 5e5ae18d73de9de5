// ctest's discovered tests lose all but the first entry of their ENVIRONMENT list, so fall back
// to the folders this program was configured with when the variables are missing.

#include <QByteArray>
#include <QtGlobal>

namespace {
const bool EnvironmentReady = [] {
    if (!qEnvironmentVariableIsSet("VTR_SOURCE_DIR"))
        qputenv("VTR_SOURCE_DIR", QByteArray(TAGS_TEST_SOURCE_DIR));
    if (!qEnvironmentVariableIsSet("VTR_BINARY_DIR"))
        qputenv("VTR_BINARY_DIR", QByteArray(TAGS_TEST_BINARY_DIR));
    return true;
}();
} // namespace
