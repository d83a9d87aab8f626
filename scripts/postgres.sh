# shellcheck shell=bash
# PostgreSQL for the shop-server tests: a private server of its own, its cluster made by initdb
# in a temporary folder, run as an unprivileged user (initdb and postgres refuse root), listening
# on 127.0.0.1 only, on a free port. Source this file, then call pg_start before the tests and
# pg_stop after them, from the same shell. It installs nothing: the package postgresql must be
# present. Works under `set -euo pipefail`.
#
# What the tests read: XP_PG_PORT, and XP_PG_SERVER, a libpq connection string without a
# password (dbname shop, user till); the password is in the file XP_PG_PASSFILE, as ~/.pgpass
# holds it, which libpq reads through PGPASSFILE. The roles are those a shop sets up
# (docs/shop-server.md): shop_owner owns the database (XP_PG_OWNER, its connection string),
# the tills log in as till or till1 to till20, members of shop_tills; all with one password.
# The superuser is reached over the folder's Unix socket only, with XP_PG_ADMIN
# (psql "$XP_PG_ADMIN" -c ...). A test that stops the server
# and starts it again runs "$XP_PG_CTL" -D "$XP_PG_DATA" as the user postgres.

XP_PG_DIR=
XP_PG_STARTED=

_pg_log() { echo "postgres: $*" >&2; }

# The newest installed server's programs (Debian keeps them out of PATH).
_pg_bin() {
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
    [ -n "$dir" ] && echo "$dir"
}

# A free TCP port on 127.0.0.1.
_pg_free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

pg_start() {
    local bin user password
    bin=$(_pg_bin) || { _pg_log "no PostgreSQL server is installed"; return 1; }
    # The package's own system user runs the server; root may not.
    user=postgres
    id "$user" >/dev/null 2>&1 || { _pg_log "no user $user to run the server as"; return 1; }

    XP_PG_DIR=$(mktemp -d /tmp/xiaopiao-pg.XXXXXX)
    chown "$user" "$XP_PG_DIR"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    echo "$password" >"$XP_PG_DIR/till.password"
    chown "$user" "$XP_PG_DIR/till.password"

    if ! runuser -u "$user" -- "$bin/initdb" -D "$XP_PG_DIR/data" -A scram-sha-256 \
        --auth-local=trust -U postgres -E UTF8 --locale=C.UTF-8 >"$XP_PG_DIR/initdb.log" 2>&1; then
        _pg_log "initdb failed:"
        cat "$XP_PG_DIR/initdb.log" >&2
        return 1
    fi
    XP_PG_PORT=$(_pg_free_port)
    # Loopback only, the socket in our folder, nothing from any other address; in the
    # cluster's own configuration, so that a test stopping and starting it again keeps them.
    cat >>"$XP_PG_DIR/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $XP_PG_PORT
unix_socket_directories = '$XP_PG_DIR'
CONF
    if ! runuser -u "$user" -- "$bin/pg_ctl" -D "$XP_PG_DIR/data" -l "$XP_PG_DIR/server.log" \
        -w -t 60 start >/dev/null; then
        _pg_log "the server did not start:"
        cat "$XP_PG_DIR/server.log" >&2
        return 1
    fi
    XP_PG_STARTED=1
    XP_PG_ADMIN="host=$XP_PG_DIR port=$XP_PG_PORT user=postgres dbname=postgres"
    # The tills' account and database; its password never on a command line.
    runuser -u "$user" -- psql -v ON_ERROR_STOP=1 -q "$XP_PG_ADMIN" \
        -v password="$password" <<'SQL' || { _pg_log "cannot create the shop database"; return 1; }
CREATE ROLE shop_owner LOGIN PASSWORD :'password';
CREATE ROLE shop_tills NOLOGIN;
CREATE ROLE till LOGIN IN ROLE shop_tills PASSWORD :'password';
SELECT format('CREATE ROLE till%s LOGIN IN ROLE shop_tills PASSWORD %L', n, :'password')
    FROM generate_series(1, 20) AS n \gexec
CREATE DATABASE shop OWNER shop_owner;
SQL
    XP_PG_PASSFILE="$XP_PG_DIR/pgpass"
    echo "127.0.0.1:$XP_PG_PORT:*:*:$password" >"$XP_PG_PASSFILE"
    chmod 600 "$XP_PG_PASSFILE"
    rm -f "$XP_PG_DIR/till.password"
    XP_PG_SERVER="host=127.0.0.1 port=$XP_PG_PORT dbname=shop user=till"
    XP_PG_OWNER="host=127.0.0.1 port=$XP_PG_PORT dbname=shop user=shop_owner"
    # What a test needs to stop the server and start it again (pg_ctl as the user above).
    XP_PG_CTL="$bin/pg_ctl"
    XP_PG_DATA="$XP_PG_DIR/data"
    export XP_PG_PORT XP_PG_SERVER XP_PG_OWNER XP_PG_PASSFILE XP_PG_ADMIN XP_PG_CTL XP_PG_DATA
    _pg_log "started on 127.0.0.1:$XP_PG_PORT ($XP_PG_DIR)"
}

# Stops the server this shell started and removes its folder; anything else is left alone.
pg_stop() {
    local bin
    if [ -n "$XP_PG_STARTED" ] && bin=$(_pg_bin); then
        runuser -u postgres -- "$bin/pg_ctl" -D "$XP_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 \
            || _pg_log "the server did not stop"
    fi
    XP_PG_STARTED=
    if [ -n "$XP_PG_DIR" ]; then
        rm -rf "$XP_PG_DIR"
        XP_PG_DIR=
    fi
}
