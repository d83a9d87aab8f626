-- The shop server's schema, version 3: the tills' money records (journal/MoneyRecords.h),
-- chained under the second tag, and the check of a batch of events as one set: every event's
-- form is built by one query over the batch's range, each hash compared with the event before
-- it, once per batch instead of one trigger call per event. Run by the shop's owner role, as
-- version 2.

CREATE TABLE money (
    till integer NOT NULL REFERENCES tills,
    id bigint NOT NULL,
    kind text NOT NULL,
    receipt bigint NOT NULL,
    day date NOT NULL,
    "time" text NOT NULL,
    "operator" text NOT NULL,
    method text NOT NULL,
    amount_fen bigint NOT NULL,
    tendered_fen bigint NOT NULL,
    change_fen bigint NOT NULL,
    copies bigint NOT NULL,
    float_fen bigint NOT NULL,
    counted_fen bigint NOT NULL,
    reason text NOT NULL,
    queue text NOT NULL,
    printed_text text NOT NULL,
    job_title text NOT NULL,
    state text NOT NULL,
    job_id bigint NOT NULL,
    PRIMARY KEY (till, id));

-- A receipt's corrections, and the shop's day of them.
CREATE INDEX money_by_receipt ON money (till, receipt, kind);
CREATE INDEX money_by_day ON money (day, till);

CREATE TABLE refund_lines (
    till integer NOT NULL,
    refund bigint NOT NULL,
    position bigint NOT NULL,
    line bigint NOT NULL,
    quantity text NOT NULL,
    amount_fen bigint NOT NULL,
    PRIMARY KEY (till, refund, position),
    FOREIGN KEY (till, refund) REFERENCES money);

-- The canonical form of every event of a till from p_from to p_to (journal/JournalChain.h),
-- NULL where the rows an event names are not here. One query; each event's rows are looked up
-- by their keys (LATERAL), so that a batch costs the same however many rows the till has.
CREATE FUNCTION xp_event_forms(p_till integer, p_from bigint, p_to bigint)
    RETURNS TABLE (seq bigint, kind text, record bigint, event text, state text,
                   job_id bigint, hash bytea, form bytea)
    STABLE LANGUAGE sql SET search_path = public, pg_temp AS $$
    SELECT c.seq, c.kind, c.record, c.event, c.state, c.job_id, c.hash,
        xp_text(CASE WHEN c.kind IN ('receipt', 'reprint') THEN 'xiaopiao-journal-chain-1'
                     ELSE 'xiaopiao-journal-chain-2' END)
        || xp_text(c.event) || xp_text(c.kind) || int8send(c.record)
        || CASE WHEN c.event = 'settle' AND c.kind IN ('receipt', 'reprint', 'refund')
                    THEN ''::bytea
                WHEN c.event <> 'record' THEN NULL
                ELSE row_form.bytes END
        || xp_text(c.state) || int8send(c.job_id)
    FROM chain AS c
    LEFT JOIN LATERAL (
        SELECT int8send(r.number) || xp_text(to_char(r.day, 'YYYY-MM-DD'))
               || xp_text(r."time") || xp_text(r.queue) || xp_text(r."operator")
               || xp_text(r.merchant) || xp_text(r.total) || int8send(r.total_fen)
               || int8send(r.line_count) || xp_text(r.printed_text) || xp_text(r.job_title)
               || (SELECT int8send(count(*))
                          || coalesce(string_agg(int8send(g.position) || xp_text(g.product)
                                                 || xp_text(g.unit_price)
                                                 || xp_text(g.quantity) || xp_text(g.amount),
                                                 ''::bytea ORDER BY g.position), ''::bytea)
                   FROM goods_lines AS g WHERE g.till = p_till AND g.receipt = r.number)
               AS bytes
        FROM receipts AS r
        WHERE c.kind = 'receipt' AND r.till = p_till AND r.number = c.record
        UNION ALL
        SELECT int8send(p.id) || int8send(p.receipt) || xp_text(to_char(p.day, 'YYYY-MM-DD'))
               || xp_text(p."time") || xp_text(p.queue) || xp_text(p.job_title)
        FROM reprints AS p
        WHERE c.kind = 'reprint' AND p.till = p_till AND p.id = c.record
        UNION ALL
        SELECT int8send(m.id) || xp_text(m.kind) || int8send(m.receipt)
               || xp_text(to_char(m.day, 'YYYY-MM-DD')) || xp_text(m."time")
               || xp_text(m."operator") || xp_text(m.method) || int8send(m.amount_fen)
               || int8send(m.tendered_fen) || int8send(m.change_fen) || int8send(m.copies)
               || int8send(m.float_fen) || int8send(m.counted_fen) || xp_text(m.reason)
               || xp_text(m.queue) || xp_text(m.printed_text) || xp_text(m.job_title)
               || (SELECT int8send(count(*))
                          || coalesce(string_agg(int8send(l.position) || int8send(l.line)
                                                 || xp_text(l.quantity)
                                                 || int8send(l.amount_fen),
                                                 ''::bytea ORDER BY l.position), ''::bytea)
                   FROM refund_lines AS l WHERE l.till = p_till AND l.refund = m.id)
        FROM money AS m
        WHERE c.kind IN ('sale', 'void', 'refund', 'shift') AND m.till = p_till
            AND m.id = c.record AND m.kind = c.kind
    ) AS row_form ON c.event = 'record'
    WHERE c.till = p_till AND c.seq BETWEEN p_from AND p_to
    $$;

-- The first event from p_from to p_to that does not continue the one before it (the next
-- number, hashed from its hash with the rows as stored), or NULL; the one before p_from is
-- the till's head at p_prev_seq with hash p_prev_hash.
CREATE FUNCTION xp_first_break(p_till integer, p_from bigint, p_to bigint, p_prev_seq bigint,
                               p_prev_hash bytea, OUT what text, OUT record bigint)
    STABLE LANGUAGE sql SET search_path = public, pg_temp AS $$
    SELECT CASE WHEN f.seq <> f.expected THEN 'event' ELSE f.kind END,
           CASE WHEN f.seq <> f.expected THEN f.expected ELSE f.record END
    FROM (SELECT x.seq, x.kind, x.record, x.hash, x.form,
                 p_prev_seq + row_number() OVER (ORDER BY x.seq) AS expected,
                 coalesce(lag(x.hash) OVER (ORDER BY x.seq),
                          coalesce(p_prev_hash, decode(repeat('00', 32), 'hex'))) AS previous
          FROM xp_event_forms(p_till, p_from, p_to) AS x) AS f
    WHERE f.seq <> f.expected OR f.form IS NULL OR sha256(f.previous || f.form) <> f.hash
    ORDER BY f.seq LIMIT 1
    $$;

-- A batch of events arrives in one statement: it must continue each till's chain from its
-- head; then the settlements in it apply to their records, the last one of each record last,
-- and the head moves to the batch's end.
CREATE FUNCTION xp_chain_batch_arrives() RETURNS trigger LANGUAGE plpgsql
    SET search_path = public, pg_temp AS $$
    DECLARE
        b record;
        t tills%ROWTYPE;
        broken record;
    BEGIN
        FOR b IN SELECT a.till, min(a.seq) AS first, max(a.seq) AS last
                 FROM arrived AS a GROUP BY a.till ORDER BY a.till LOOP
            SELECT * INTO t FROM tills WHERE till = b.till FOR UPDATE;
            IF NOT FOUND OR b.first <> t.head_seq + 1 THEN
                RAISE EXCEPTION 'till % event % does not follow its chain', b.till, b.first
                    USING ERRCODE = 'XP001';
            END IF;
            SELECT * INTO broken
                FROM xp_first_break(b.till, b.first, b.last, t.head_seq, t.head_hash);
            IF broken.what IS NOT NULL THEN
                RAISE EXCEPTION 'till % breaks its chain at % %', b.till, broken.what,
                    broken.record USING ERRCODE = 'XP001';
            END IF;
            UPDATE receipts AS r SET state = s.state, job_id = s.job_id
                FROM (SELECT DISTINCT ON (a.record) a.record, a.state, a.job_id FROM arrived AS a
                      WHERE a.till = b.till AND a.kind = 'receipt' AND a.event = 'settle'
                      ORDER BY a.record, a.seq DESC) AS s
                WHERE r.till = b.till AND r.number = s.record;
            UPDATE reprints AS p SET state = s.state, job_id = s.job_id
                FROM (SELECT DISTINCT ON (a.record) a.record, a.state, a.job_id FROM arrived AS a
                      WHERE a.till = b.till AND a.kind = 'reprint' AND a.event = 'settle'
                      ORDER BY a.record, a.seq DESC) AS s
                WHERE p.till = b.till AND p.id = s.record;
            UPDATE money AS m SET state = s.state, job_id = s.job_id
                FROM (SELECT DISTINCT ON (a.record) a.record, a.state, a.job_id FROM arrived AS a
                      WHERE a.till = b.till AND a.kind = 'refund' AND a.event = 'settle'
                      ORDER BY a.record, a.seq DESC) AS s
                WHERE m.till = b.till AND m.id = s.record AND m.kind = 'refund';
            UPDATE tills SET head_seq = b.last,
                             head_hash = (SELECT a.hash FROM arrived AS a
                                          WHERE a.till = b.till AND a.seq = b.last)
                WHERE till = b.till;
        END LOOP;
        RETURN NULL;
    END $$;

DROP TRIGGER chain_arrives ON chain;

CREATE TRIGGER chain_arrives AFTER INSERT ON chain
    REFERENCING NEW TABLE AS arrived
    FOR EACH STATEMENT EXECUTE FUNCTION xp_chain_batch_arrives();

DROP FUNCTION xp_chain_arrives();

-- A batch of the caller's till, as version 2's with the money records and refund lines.
DROP FUNCTION xp_push(integer, json, json, json, json);

CREATE FUNCTION xp_push(p_till integer, p_receipts json, p_goods json, p_reprints json,
                        p_money json, p_refund_lines json, p_events json) RETURNS void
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
        INSERT INTO money SELECT p_till, m.id, m.kind, m.receipt, m.day::date, m."time",
                m."operator", m.method, m.amount_fen, m.tendered_fen, m.change_fen, m.copies,
                m.float_fen, m.counted_fen, m.reason, m.queue, m.printed_text, m.job_title,
                m.state, m.job_id
            FROM json_to_recordset(p_money) AS m(id bigint, kind text, receipt bigint,
                day text, "time" text, "operator" text, method text, amount_fen bigint,
                tendered_fen bigint, change_fen bigint, copies bigint, float_fen bigint,
                counted_fen bigint, reason text, queue text, printed_text text,
                job_title text, state text, job_id bigint);
        INSERT INTO refund_lines SELECT p_till, l.refund, l.position, l.line, l.quantity,
                l.amount_fen
            FROM json_to_recordset(p_refund_lines) AS l(refund bigint, position bigint,
                line bigint, quantity text, amount_fen bigint);
        INSERT INTO chain (till, seq, kind, record, event, state, job_id, hash)
            SELECT p_till, e.seq, e.kind, e.record, e.event, e.state, e.job_id,
                decode(e.hash, 'hex')
            FROM json_to_recordset(p_events) AS e(seq bigint, kind text, record bigint,
                event text, state text, job_id bigint, hash text)
            ORDER BY e.seq;
        UPDATE tills SET last_sync = now() WHERE till = p_till;
    END $$;

-- The till's chain checked piece by piece, as version 2's, each piece as one set.
CREATE OR REPLACE FUNCTION xp_check_events(p_till integer, p_after bigint, p_limit integer,
                                           OUT what text, OUT record bigint, OUT last_seq bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    DECLARE
        previous bytea;
        upto bigint;
    BEGIN
        last_seq := p_after;
        IF p_after > 0 THEN
            SELECT c.hash INTO previous FROM chain AS c WHERE c.till = p_till AND c.seq = p_after;
            IF NOT FOUND THEN
                what := 'event'; record := p_after;
                RETURN;
            END IF;
        END IF;
        SELECT max(s.seq) INTO upto FROM (SELECT c.seq FROM chain AS c
            WHERE c.till = p_till AND c.seq > p_after ORDER BY c.seq LIMIT p_limit) AS s;
        IF upto IS NULL THEN
            RETURN;
        END IF;
        SELECT b.what, b.record INTO what, record
            FROM xp_first_break(p_till, p_after + 1, upto, p_after, previous) AS b;
        IF what IS NULL THEN
            last_seq := upto;
        END IF;
    END $$;

-- After every event checked: the first record whose state is not its last event's (money
-- records among them), or a record without an event, or the head not the chain's last event.
CREATE OR REPLACE FUNCTION xp_check_records(p_till integer, OUT what text, OUT record bigint)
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
        SELECT m.kind, m.id INTO what, record FROM money AS m
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = m.kind AND c.record = m.id
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE m.till = p_till AND (last.state IS NULL
                OR (m.state, m.job_id) <> (last.state, last.job_id))
            ORDER BY m.id LIMIT 1;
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

-- The records of a till whose numbers fall in a range, money records among them: the check
-- reads them piece by piece.
CREATE OR REPLACE FUNCTION xp_check_records(p_till integer, p_from bigint, p_to bigint,
                                            OUT what text, OUT record bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    BEGIN
        SELECT 'receipt', r.number INTO what, record FROM receipts AS r
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = 'receipt' AND c.record = r.number
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE r.till = p_till AND r.number BETWEEN p_from AND p_to AND (last.state IS NULL
                OR (r.state, r.job_id) <> (last.state, last.job_id))
            ORDER BY r.number LIMIT 1;
        IF FOUND THEN
            RETURN;
        END IF;
        SELECT 'reprint', p.id INTO what, record FROM reprints AS p
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = 'reprint' AND c.record = p.id
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE p.till = p_till AND p.id BETWEEN p_from AND p_to AND (last.state IS NULL
                OR (p.state, p.job_id) <> (last.state, last.job_id))
            ORDER BY p.id LIMIT 1;
        IF FOUND THEN
            RETURN;
        END IF;
        SELECT m.kind, m.id INTO what, record FROM money AS m
            LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                WHERE c.till = p_till AND c.kind = m.kind AND c.record = m.id
                ORDER BY c.seq DESC LIMIT 1) AS last ON true
            WHERE m.till = p_till AND m.id BETWEEN p_from AND p_to AND (last.state IS NULL
                OR (m.state, m.job_id) <> (last.state, last.job_id))
            ORDER BY m.id LIMIT 1;
        IF FOUND THEN
            RETURN;
        END IF;
        what := NULL; record := NULL;
    END $$;

-- The whole check of a till at once.
CREATE OR REPLACE FUNCTION xp_check_till(p_till integer, OUT what text, OUT record bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    BEGIN
        SELECT b.what, b.record INTO what, record
            FROM xp_first_break(p_till, 1, 9223372036854775807, 0, NULL) AS b;
        IF what IS NULL THEN
            SELECT r.what, r.record INTO what, record FROM xp_check_records(p_till) AS r;
        END IF;
    END $$;

-- Freeing a till's number removes its money records with the rest of its copies.
CREATE OR REPLACE FUNCTION xp_free_till(p_till integer, p_quiet interval DEFAULT interval '5 minutes')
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
        DELETE FROM refund_lines WHERE till = p_till;
        DELETE FROM money WHERE till = p_till;
        DELETE FROM goods_lines WHERE till = p_till;
        DELETE FROM reprints WHERE till = p_till;
        DELETE FROM receipts WHERE till = p_till;
        DELETE FROM tills WHERE till = p_till;
        INSERT INTO freed_tills (till, journal_id) VALUES (p_till, t.journal_id);
        RETURN removed;
    END $$;

REVOKE ALL ON money, refund_lines FROM PUBLIC;

GRANT SELECT ON money, refund_lines TO shop_tills;

REVOKE EXECUTE ON FUNCTION xp_push(integer, json, json, json, json, json, json) FROM PUBLIC;

GRANT EXECUTE ON FUNCTION xp_push(integer, json, json, json, json, json, json) TO shop_tills;
