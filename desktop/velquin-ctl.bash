# bash completion for velquin-ctl: commands, options, and site names from
# `velquin-ctl list --json`.
_velquin_ctl_sites()
{
    velquin-ctl list --json 2>/dev/null | grep -o '"name":"[^"]*","root"' | sed 's/^"name":"//; s/","root"$//'
}

_velquin_ctl()
{
    local cur prev command
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    local commands="list start stop restart create delete logs export import"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help" -- "$cur"))
        return
    fi
    command="${COMP_WORDS[1]}"
    case "$prev" in
        --root) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        -o) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --type) COMPREPLY=($(compgen -W "success info error warn debug lua" -- "$cur")); return ;;
        --domain|--since|--name) return ;;
    esac
    local options="--help --json"
    case "$command" in
        create) options+=" --root --domain --remove-leftover" ;;
        logs) options+=" --type --since --follow" ;;
        export) options="--help -o --with-root" ;;
        import) options="--help --name" ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ "$command" = import ]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [ "$command" != list ] && [ "$COMP_CWORD" -eq 2 ]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_velquin_ctl_sites)" -- "$cur"))
    fi
}
complete -F _velquin_ctl velquin-ctl
