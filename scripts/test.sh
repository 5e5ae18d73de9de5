#!/usr/bin/env bash
# Installs what is missing, builds everything the tests need and runs every test; then runs the
# built tests again under another locale, and the tag library's tests once more built with
# AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DVTR_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600

# The same tests, not rebuilt, under a locale whose collation and number format differ from C
# (scripts/setup.sh generates it): a locale dependence shows up here. Tests that pin a locale of
# their own keep it.
echo "== second run under sv_SE.UTF-8"
LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8 ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600
# The platform tests pin C.UTF-8 for their English orders; the sorted list's agreement with ICU
# holds in every locale, so those cases also run here without the pin.
LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8 build-test/tests/platform/platform_tests \
  --gtest_filter='SortedStringList.ComparisonAgreesWithIcuCollation:SortedStringList.BulkAddMatchesOneByOneAdds:SortedStringList.LargeBatchOfPathsIsSortedAndFindable:SortedStringList.LooksUp*'

# The byte parsers under the sanitizers: an out-of-bounds read in a damaged-input or fuzz
# regression test fails here instead of passing unnoticed. Only the tag targets are built.
echo "== tag library under AddressSanitizer and UBSan"
cmake -S . -B build-sanitize -G Ninja -DVTR_BUILD_TESTS=ON -DVTR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target tags_readers_tests tags2_tests tagdump
ctest --test-dir build-sanitize -L '^(tags_readers_tests|tags2_tests)$' --output-on-failure -j "$(nproc)" --timeout 600
