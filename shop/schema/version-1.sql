-- The shop server's schema, version 1: what ShopDatabase::prepareSchema creates on a server
-- without it (version-N.sql takes a server from version N - 1 to N). Every text is kept as
-- the till's journal holds it, so that the chain's forms (journal/JournalChain.h) are rebuilt
-- here byte for byte: xp_text is a form's text field, int8send its integer.
--
-- A statement ends with a ';' at the end of a line outside a $$ body; the lines of a comment
-- between statements are left out (shop/ShopSchema.cpp).

CREATE TABLE tills (
    till integer PRIMARY KEY CHECK (till BETWEEN 1 AND 999),
    journal_id text NOT NULL,
    registered_at timestamptz NOT NULL DEFAULT now(),
    head_seq bigint NOT NULL DEFAULT 0,
    head_hash bytea,
    last_sync timestamptz);

CREATE TABLE receipts (
    till integer NOT NULL REFERENCES tills,
    number bigint NOT NULL,
    day date NOT NULL,
    "time" text NOT NULL,
    queue text NOT NULL,
    "operator" text NOT NULL,
    merchant text NOT NULL,
    total text NOT NULL,
    total_fen bigint NOT NULL,
    line_count bigint NOT NULL,
    printed_text text NOT NULL,
    job_title text NOT NULL,
    state text NOT NULL,
    job_id bigint NOT NULL,
    PRIMARY KEY (till, number));

-- The shop's day view and summary read one day of every till.
CREATE INDEX receipts_by_day ON receipts (day, till, number);

CREATE TABLE goods_lines (
    till integer NOT NULL,
    receipt bigint NOT NULL,
    position bigint NOT NULL,
    product text NOT NULL,
    unit_price text NOT NULL,
    quantity text NOT NULL,
    amount text NOT NULL,
    PRIMARY KEY (till, receipt, position),
    FOREIGN KEY (till, receipt) REFERENCES receipts);

CREATE TABLE reprints (
    till integer NOT NULL,
    id bigint NOT NULL,
    receipt bigint NOT NULL,
    day date NOT NULL,
    "time" text NOT NULL,
    queue text NOT NULL,
    job_title text NOT NULL,
    state text NOT NULL,
    job_id bigint NOT NULL,
    PRIMARY KEY (till, id),
    FOREIGN KEY (till, receipt) REFERENCES receipts);

CREATE INDEX reprints_by_day ON reprints (day);

CREATE TABLE chain (
    till integer NOT NULL REFERENCES tills,
    seq bigint NOT NULL,
    kind text NOT NULL,
    record bigint NOT NULL,
    event text NOT NULL,
    state text NOT NULL,
    job_id bigint NOT NULL,
    hash bytea NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (till, seq));

CREATE INDEX chain_by_record ON chain (till, kind, record, seq);

CREATE FUNCTION xp_text(t text) RETURNS bytea IMMUTABLE STRICT LANGUAGE sql AS
    $$ SELECT int4send(octet_length(convert_to(t, 'UTF8'))) || convert_to(t, 'UTF8') $$;

CREATE FUNCTION xp_event_form(p_till integer, p_kind text, p_record bigint,
                              p_event text, p_state text, p_job_id bigint)
    RETURNS bytea STABLE LANGUAGE plpgsql AS $$
    DECLARE
        form bytea := xp_text('xiaopiao-journal-chain-1') || xp_text(p_event)
                      || xp_text(p_kind) || int8send(p_record);
        r record;
        line_count bigint;
        lines bytea;
    BEGIN
        IF p_event = 'settle' AND p_kind IN ('receipt', 'reprint') THEN
            RETURN form || xp_text(p_state) || int8send(p_job_id);
        ELSIF p_event <> 'record' THEN
            RETURN NULL;
        ELSIF p_kind = 'receipt' THEN
            SELECT * INTO r FROM receipts WHERE till = p_till AND number = p_record;
            IF NOT FOUND THEN
                RETURN NULL;
            END IF;
            SELECT count(*), coalesce(string_agg(int8send(g.position) || xp_text(g.product)
                       || xp_text(g.unit_price) || xp_text(g.quantity)
                       || xp_text(g.amount), ''::bytea ORDER BY g.position), ''::bytea)
                INTO line_count, lines
                FROM goods_lines AS g WHERE g.till = p_till AND g.receipt = p_record;
            form := form || int8send(r.number) || xp_text(to_char(r.day, 'YYYY-MM-DD'))
                    || xp_text(r."time") || xp_text(r.queue) || xp_text(r."operator")
                    || xp_text(r.merchant) || xp_text(r.total) || int8send(r.total_fen)
                    || int8send(r.line_count) || xp_text(r.printed_text)
                    || xp_text(r.job_title) || int8send(line_count) || lines;
        ELSIF p_kind = 'reprint' THEN
            SELECT * INTO r FROM reprints WHERE till = p_till AND id = p_record;
            IF NOT FOUND THEN
                RETURN NULL;
            END IF;
            form := form || int8send(r.id) || int8send(r.receipt)
                    || xp_text(to_char(r.day, 'YYYY-MM-DD')) || xp_text(r."time")
                    || xp_text(r.queue) || xp_text(r.job_title);
        ELSE
            RETURN NULL;
        END IF;
        RETURN form || xp_text(p_state) || int8send(p_job_id);
    END $$;

-- Every event must continue its till's chain: the next number, hashed from the head with
-- the rows as stored here.
CREATE FUNCTION xp_chain_arrives() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        t tills%ROWTYPE;
        form bytea;
    BEGIN
        SELECT * INTO t FROM tills WHERE till = NEW.till FOR UPDATE;
        IF NOT FOUND OR NEW.seq <> t.head_seq + 1 THEN
            RAISE EXCEPTION 'till % event % does not follow its chain', NEW.till, NEW.seq
                USING ERRCODE = 'XP001';
        END IF;
        form := xp_event_form(NEW.till, NEW.kind, NEW.record, NEW.event, NEW.state,
                              NEW.job_id);
        IF form IS NULL OR sha256(coalesce(t.head_hash, decode(repeat('00', 32), 'hex'))
                                  || form) <> NEW.hash THEN
            RAISE EXCEPTION 'till % event % breaks its chain', NEW.till, NEW.seq
                USING ERRCODE = 'XP001';
        END IF;
        IF NEW.event = 'settle' THEN
            IF NEW.kind = 'receipt' THEN
                UPDATE receipts SET state = NEW.state, job_id = NEW.job_id
                    WHERE till = NEW.till AND number = NEW.record;
            ELSE
                UPDATE reprints SET state = NEW.state, job_id = NEW.job_id
                    WHERE till = NEW.till AND id = NEW.record;
            END IF;
        END IF;
        UPDATE tills SET head_seq = NEW.seq, head_hash = NEW.hash WHERE till = NEW.till;
        RETURN NEW;
    END $$;

CREATE TRIGGER chain_arrives BEFORE INSERT ON chain
    FOR EACH ROW EXECUTE FUNCTION xp_chain_arrives();

-- The first row of a till that is not as its chain says: an event altered or missing, a
-- record's state not its last event's, a record without its event, the head moved.
CREATE FUNCTION xp_check_till(p_till integer, OUT what text, OUT record bigint)
    STABLE LANGUAGE plpgsql AS $$
    DECLARE
        previous bytea := decode(repeat('00', 32), 'hex');
        expected bigint := 1;
        e record;
        form bytea;
    BEGIN
        FOR e IN SELECT * FROM chain WHERE till = p_till ORDER BY seq LOOP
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
        END LOOP;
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
        IF EXISTS (SELECT 1 FROM tills WHERE till = p_till AND (head_seq <> expected - 1
                   OR (expected > 1 AND head_hash IS DISTINCT FROM previous))) THEN
            what := 'event'; record := expected;
            RETURN;
        END IF;
        what := NULL; record := NULL;
    END $$;
