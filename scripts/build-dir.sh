#!/usr/bin/env bash
# Prints the build directory of this configuration: VELORIN_BUILD_DIR when set,
# else build-tsan/ for VELORIN_SANITIZE=thread, build-sanitize/ for other
# sanitizers (address,undefined), build/ without.
case "${VELORIN_SANITIZE:-}" in
  "") default=build ;;
  *thread*) default=build-tsan ;;
  *) default=build-sanitize ;;
esac
echo "${VELORIN_BUILD_DIR:-$default}"
