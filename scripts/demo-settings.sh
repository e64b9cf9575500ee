# Sourced by the demo and benchmark scripts: exports the demo's deployment settings from
# scripts/demo-settings.env. A variable already set (non-empty) in the environment wins over the
# file's value.
_settings="$(dirname "${BASH_SOURCE[0]}")/demo-settings.env"
while IFS='=' read -r name value; do
  case $name in '' | '#'*) continue ;; esac
  [ -n "${!name:-}" ] || export "$name=$value"
done <"$_settings"
unset _settings

# The role password of the demo database: from the environment, or one made for this machine on
# first use and kept beside the demo database (out/ is not tracked), readable by its owner only.
if [ -z "${KOVRA_ROLE_PASSWORD:-}" ]; then
  _role_file="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/out/kovra-role-password"
  if [ ! -s "$_role_file" ]; then
    mkdir -p "$(dirname "$_role_file")"
    # tr stops on a broken pipe once head has its 29 characters: not a failure.
    (umask 077 && { LC_ALL=C tr -dc 'A-Z0-9' </dev/urandom | head -c 29 || true; } >"$_role_file")
  fi
  KOVRA_ROLE_PASSWORD=$(cat "$_role_file")
  export KOVRA_ROLE_PASSWORD
  unset _role_file
fi

# The demo speaks Brazilian Portuguese: amounts as 1.909,56 beside dd/mm/yyyy dates. Amounts
# follow the process's locale, and a machine's default is often C.UTF-8 (1,909.56); a locale the
# user chose (LC_ALL or LANG other than C or POSIX) is kept. scripts/bootstrap generates it.
_chosen=${LC_ALL:-${LANG:-}}
case $_chosen in
'' | C | C.* | POSIX)
  if locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
    unset LC_ALL
    export LANG=pt_BR.UTF-8
  fi
  ;;
esac
unset _chosen
