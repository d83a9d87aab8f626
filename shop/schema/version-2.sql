-- The shop server's schema, version 2: the tables and functions belong to the shop's owner
-- role, which runs this file (xiaopiao-shop-setup); the tills log in with roles of their own,
-- members of shop_tills. A till's role reads every table and writes nothing itself: it binds its
-- number (xp_register_till) and sends its events (xp_lock_head, xp_push) through functions that
-- run as the owner and take only the caller's own till. Nobody but the owner can change a row,
-- drop the trigger or replace a function, the check (xp_check_till) among them.

-- The login a till's number is bound to, from its first registration on.
ALTER TABLE tills ADD COLUMN login name;

-- The last time the till asked for its head, sending or not.
ALTER TABLE tills ADD COLUMN last_seen timestamptz;

CREATE INDEX tills_by_journal ON tills (journal_id);

-- The journals whose numbers the owner freed (xp_free_till): such a journal is not taken again.
CREATE TABLE freed_tills (
    till integer NOT NULL,
    journal_id text NOT NULL,
    freed_at timestamptz NOT NULL DEFAULT now());

-- Binds `p_till` to the journal `p_journal` and the caller's login, once. The answer is 'ok', or
-- why not: 'taken' (another journal holds the number), 'renumbered:N' (this journal is till N),
-- 'login:N' (the caller's login is till N's), 'notyours' (the number is another login's),
-- 'freed' (the owner freed this journal's number).
CREATE FUNCTION xp_register_till(p_till integer, p_journal text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DECLARE
        t tills%ROWTYPE;
        have boolean;
        other integer;
    BEGIN
        -- Registrations take turns; a batch under way does not hold them up.
        PERFORM pg_advisory_xact_lock(8675309001);
        SELECT * INTO t FROM tills WHERE till = p_till;
        have := FOUND;
        IF have AND t.journal_id <> p_journal THEN
            RETURN 'taken';
        END IF;
        -- A journal keeps the number it had first.
        SELECT o.till INTO other FROM tills AS o
            WHERE o.journal_id = p_journal AND o.till <> p_till
                AND (NOT have OR (o.registered_at, o.till) < (t.registered_at, t.till))
            ORDER BY o.registered_at, o.till LIMIT 1;
        IF FOUND THEN
            RETURN 'renumbered:' || other;
        END IF;
        IF have AND t.login IS NOT NULL THEN
            RETURN CASE WHEN t.login = session_user THEN 'ok' ELSE 'notyours' END;
        END IF;
        IF NOT have AND EXISTS (SELECT 1 FROM freed_tills WHERE journal_id = p_journal) THEN
            RETURN 'freed';
        END IF;
        SELECT o.till INTO other FROM tills AS o
            WHERE o.login = session_user AND o.till <> p_till LIMIT 1;
        IF FOUND THEN
            RETURN 'login:' || other;
        END IF;
        IF have THEN
            UPDATE tills SET login = session_user WHERE till = p_till;
        ELSE
            INSERT INTO tills (till, journal_id, login) VALUES (p_till, p_journal, session_user);
        END IF;
        RETURN 'ok';
    END $$;

-- The till's head, locked until the caller's transaction ends; no row when the number is not
-- the caller's (freed, or never registered by this login).
CREATE FUNCTION xp_lock_head(p_till integer, OUT head_seq bigint, OUT head_hash bytea)
    RETURNS SETOF record
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    BEGIN
        UPDATE tills SET last_seen = now()
            WHERE till = p_till AND login = session_user
            RETURNING tills.head_seq, tills.head_hash INTO head_seq, head_hash;
        IF FOUND THEN
            RETURN NEXT;
        END IF;
    END $$;

-- A batch of the caller's till: its rows as JSON arrays of objects named as the columns, the
-- events in the till's order (the trigger checks each against the one before).
CREATE FUNCTION xp_push(p_till integer, p_receipts json, p_goods json, p_reprints json,
                        p_events json) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    BEGIN
        IF NOT EXISTS (SELECT 1 FROM tills WHERE till = p_till AND login = session_user) THEN
            RAISE EXCEPTION 'till % is not this login''s', p_till USING ERRCODE = 'XP002';
        END IF;
        INSERT INTO receipts SELECT p_till, r.number, r.day::date, r."time", r.queue,
                r."operator", r.merchant, r.total, r.total_fen, r.line_count, r.printed_text,
                r.job_title, r.state, r.job_id
            FROM json_to_recordset(p_receipts) AS r(number bigint, day text, "time" text,
                queue text, "operator" text, merchant text, total text, total_fen bigint,
                line_count bigint, printed_text text, job_title text, state text,
                job_id bigint);
        INSERT INTO goods_lines SELECT p_till, g.receipt, g.position, g.product, g.unit_price,
                g.quantity, g.amount
            FROM json_to_recordset(p_goods) AS g(receipt bigint, position bigint, product text,
                unit_price text, quantity text, amount text);
        INSERT INTO reprints SELECT p_till, p.id, p.receipt, p.day::date, p."time", p.queue,
                p.job_title, p.state, p.job_id
            FROM json_to_recordset(p_reprints) AS p(id bigint, receipt bigint, day text,
                "time" text, queue text, job_title text, state text, job_id bigint);
        INSERT INTO chain (till, seq, kind, record, event, state, job_id, hash)
            SELECT p_till, e.seq, e.kind, e.record, e.event, e.state, e.job_id,
                decode(e.hash, 'hex')
            FROM json_to_recordset(p_events) AS e(seq bigint, kind text, record bigint,
                event text, state text, job_id bigint, hash text)
            ORDER BY e.seq;
        UPDATE tills SET last_sync = now() WHERE till = p_till;
    END $$;

-- Frees a till's number for another journal: deletes that till's copies from this server and
-- keeps its journal from being taken again. Refused while the till was in touch within
-- `p_quiet`: stop the till first. The owner's alone. Returns the events removed.
CREATE FUNCTION xp_free_till(p_till integer, p_quiet interval DEFAULT interval '5 minutes')
    RETURNS bigint LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    DECLARE
        t tills%ROWTYPE;
        removed bigint;
    BEGIN
        SELECT * INTO t FROM tills WHERE till = p_till FOR UPDATE;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'till % is not on this server', p_till;
        END IF;
        IF greatest(t.last_seen, t.last_sync) > now() - p_quiet THEN
            RAISE EXCEPTION 'till % was in touch at %: stop it first', p_till,
                greatest(t.last_seen, t.last_sync)
                USING HINT = format('A number is freed once its till is silent for %s.', p_quiet);
        END IF;
        DELETE FROM chain WHERE till = p_till;
        GET DIAGNOSTICS removed = ROW_COUNT;
        DELETE FROM goods_lines WHERE till = p_till;
        DELETE FROM reprints WHERE till = p_till;
        DELETE FROM receipts WHERE till = p_till;
        DELETE FROM tills WHERE till = p_till;
        INSERT INTO freed_tills (till, journal_id) VALUES (p_till, t.journal_id);
        RETURN removed;
    END $$;

-- The till's chain checked piece by piece, so that no statement runs long and a reader can say
-- how far it is: the first of up to `p_limit` events after `p_after` that does not follow on
-- (what and record as xp_check_till gives them), else the last event checked.
CREATE FUNCTION xp_check_events(p_till integer, p_after bigint, p_limit integer,
                                OUT what text, OUT record bigint, OUT last_seq bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    DECLARE
        previous bytea := decode(repeat('00', 32), 'hex');
        expected bigint := p_after + 1;
        e record;
        form bytea;
    BEGIN
        last_seq := p_after;
        IF p_after > 0 THEN
            SELECT c.hash INTO previous FROM chain AS c WHERE c.till = p_till AND c.seq = p_after;
            IF NOT FOUND THEN
                what := 'event'; record := p_after;
                RETURN;
            END IF;
        END IF;
        FOR e IN SELECT * FROM chain WHERE till = p_till AND seq > p_after ORDER BY seq
                 LIMIT p_limit LOOP
            IF e.seq <> expected THEN
                what := 'event'; record := expected;
                RETURN;
            END IF;
            form := xp_event_form(p_till, e.kind, e.record, e.event, e.state, e.job_id);
            IF form IS NULL OR sha256(previous || form) <> e.hash THEN
                what := e.kind; record := e.record;
                RETURN;
            END IF;
            previous := e.hash;
            expected := expected + 1;
            last_seq := e.seq;
        END LOOP;
    END $$;

-- After every event checked: the first record whose state is not its last event's, or a record
-- without an event, or the head not the chain's last event.
CREATE FUNCTION xp_check_records(p_till integer, OUT what text, OUT record bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    DECLARE
        last_seq bigint;
        last_hash bytea;
    BEGIN
        SELECT 'receipt', r.number INTO what, record FROM receipts AS r
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = 'receipt' AND c.record = r.number
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE r.till = p_till AND (last.state IS NULL
                OR (r.state, r.job_id) <> (last.state, last.job_id))
            ORDER BY r.number LIMIT 1;
        IF FOUND THEN
            RETURN;
        END IF;
        SELECT 'reprint', p.id INTO what, record FROM reprints AS p
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = 'reprint' AND c.record = p.id
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE p.till = p_till AND (last.state IS NULL
                OR (p.state, p.job_id) <> (last.state, last.job_id))
            ORDER BY p.id LIMIT 1;
        IF FOUND THEN
            RETURN;
        END IF;
        SELECT c.seq, c.hash INTO last_seq, last_hash FROM chain AS c WHERE c.till = p_till
            ORDER BY c.seq DESC LIMIT 1;
        IF EXISTS (SELECT 1 FROM tills WHERE till = p_till
                   AND (head_seq <> coalesce(last_seq, 0)
                        OR (last_seq IS NOT NULL AND head_hash IS DISTINCT FROM last_hash))) THEN
            what := 'event'; record := coalesce(last_seq, 0) + 1;
            RETURN;
        END IF;
        what := NULL; record := NULL;
    END $$;

-- Relations are looked up in the schema, never in a session's temporary tables first.
ALTER FUNCTION xp_text(text) SET search_path = public, pg_temp;

ALTER FUNCTION xp_event_form(integer, text, bigint, text, text, bigint)
    SET search_path = public, pg_temp;

ALTER FUNCTION xp_chain_arrives() SET search_path = public, pg_temp;

ALTER FUNCTION xp_check_till(integer) SET search_path = public, pg_temp;

REVOKE ALL ON tills, receipts, goods_lines, reprints, chain, freed_tills, xp_schema FROM PUBLIC;

REVOKE EXECUTE ON FUNCTION xp_register_till(integer, text), xp_lock_head(integer),
    xp_push(integer, json, json, json, json), xp_free_till(integer, interval) FROM PUBLIC;

GRANT USAGE ON SCHEMA public TO shop_tills;

GRANT SELECT ON tills, receipts, goods_lines, reprints, chain, freed_tills, xp_schema
    TO shop_tills;

GRANT EXECUTE ON FUNCTION xp_register_till(integer, text), xp_lock_head(integer),
    xp_push(integer, json, json, json, json) TO shop_tills;
