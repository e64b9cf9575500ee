# Sourced by the demo and benchmark scripts: exports the demo's deployment settings from
# scripts/demo-settings.env. A variable already set (non-empty) in the environment wins over the
# file's value.
_settings="$(dirname "${BASH_SOURCE[0]}")/demo-settings.env"
while IFS='=' read -r name value; do
  case $name in '' | '#'*) continue ;; esac
  [ -n "${!name:-}" ] || export "$name=$value"
done <"$_settings"
unset _settings
