#!/bin/sh
# Fails when a file of the model side (Corview/document, Corview/commands)
# includes a header of Qt's widget, GUI or OpenGL modules, by module path or
# by class name. Usage: no_widget_includes.sh SOURCE_DIR QT_HEADERS_DIR
set -u
src=$1
qt=$2
[ -d "$qt/QtCore" ] || { echo "no Qt headers in $qt" >&2; exit 2; }
found=0
for file in $(find "$src/Corview/document" "$src/Corview/commands" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \)); do
  for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
    for module in QtWidgets QtGui QtOpenGL QtOpenGLWidgets; do
      case "$header" in
        "$module"/*) hit=1 ;;
        */*) hit=0 ;;
        *) if [ -e "$qt/$module/$header" ]; then hit=1; else hit=0; fi ;;
      esac
      if [ "$hit" = 1 ]; then
        echo "$file includes <$header> of $module"
        found=1
      fi
    done
  done
done
exit "$found"
