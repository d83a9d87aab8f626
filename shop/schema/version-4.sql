-- The shop server's schema, version 4: a first sync's batches checked faster, and no record
-- taken without the event that records it. Run by the shop's owner role, as version 2.

-- A form's text field. Its body names pg_catalog's functions and operator outright, so that it
-- needs no search_path of its own: a function with one is called, never inlined, and the forms
-- of a batch of 1,000 receipts made some 24,000 such calls, most of the server's time.
CREATE OR REPLACE FUNCTION xp_text(t text) RETURNS bytea STABLE STRICT LANGUAGE sql AS
    $$ SELECT pg_catalog.int4send(pg_catalog.octet_length(pg_catalog.convert_to(t, 'UTF8')))
              OPERATOR(pg_catalog.||) pg_catalog.convert_to(t, 'UTF8') $$;

-- A till's records all at once: the ranged check over every number, then the head.
CREATE OR REPLACE FUNCTION xp_check_records(p_till integer, OUT what text, OUT record bigint)
    STABLE LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
    BEGIN
        SELECT r.what, r.record INTO what, record
            FROM xp_check_records(p_till, -9223372036854775808, 9223372036854775807) AS r;
        IF what IS NULL THEN
            SELECT h.what, h.record INTO what, record FROM xp_check_head(p_till) AS h;
        END IF;
    END $$;

-- The foreign keys of the rows a batch brings by the thousand, checked by a query for each of
-- them, row by row (some 5,000 queries a batch): xp_push checks the same once per batch. Every
-- row's till is the caller's, whose tills row it holds locked against removal; every goods line
-- names a receipt of that till. Reprints and refund lines keep theirs: they are few.
ALTER TABLE receipts DROP CONSTRAINT receipts_till_fkey;

ALTER TABLE goods_lines DROP CONSTRAINT goods_lines_till_receipt_fkey;

ALTER TABLE chain DROP CONSTRAINT chain_till_fkey;

ALTER TABLE money DROP CONSTRAINT money_till_fkey;

-- The batch's check sorts its events with their forms, a few megabytes.
ALTER FUNCTION xp_first_break(integer, bigint, bigint, bigint, bytea) SET work_mem = '64MB';

-- A batch of the caller's till, as version 3's, checking the foreign keys dropped above.
CREATE OR REPLACE FUNCTION xp_push(p_till integer, p_receipts json, p_goods json,
                                   p_reprints json, p_money json, p_refund_lines json,
                                   p_events json) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    BEGIN
        -- As a foreign key would, the till's row is kept from removal until the batch ends.
        PERFORM 1 FROM tills WHERE till = p_till AND login = session_user FOR KEY SHARE;
        IF NOT FOUND THEN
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
        IF EXISTS (SELECT 1 FROM json_to_recordset(p_goods) AS g(receipt bigint)
                   WHERE NOT EXISTS (SELECT 1 FROM receipts AS r
                                     WHERE r.till = p_till AND r.number = g.receipt)) THEN
            RAISE EXCEPTION 'till % sends a goods line of a receipt it has not sent', p_till
                USING ERRCODE = 'foreign_key_violation';
        END IF;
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
        -- Every record comes with the event that records it: a record the chain does not
        -- cover would count in the shop's figures, seen only by the next check.
        -- EXCEPT, not NOT EXISTS: the planner cannot count a json's rows and would rescan the
        -- events once for every record.
        IF EXISTS (SELECT 'receipt', r.number FROM json_to_recordset(p_receipts) AS r(number bigint)
                   UNION ALL
                   SELECT 'reprint', p.id FROM json_to_recordset(p_reprints) AS p(id bigint)
                   UNION ALL
                   SELECT m.kind, m.id FROM json_to_recordset(p_money) AS m(id bigint, kind text)
                   EXCEPT
                   SELECT e.kind, e.record
                       FROM json_to_recordset(p_events) AS e(kind text, record bigint, event text)
                       WHERE e.event = 'record') THEN
            RAISE EXCEPTION 'till % sends a record without the event that records it', p_till
                USING ERRCODE = 'foreign_key_violation';
        END IF;
        INSERT INTO chain (till, seq, kind, record, event, state, job_id, hash)
            SELECT p_till, e.seq, e.kind, e.record, e.event, e.state, e.job_id,
                decode(e.hash, 'hex')
            FROM json_to_recordset(p_events) AS e(seq bigint, kind text, record bigint,
                event text, state text, job_id bigint, hash text)
            ORDER BY e.seq;
        UPDATE tills SET last_sync = now() WHERE till = p_till;
    END $$;

