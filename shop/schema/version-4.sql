-- The shop server's schema, version 4: a first sync's batches checked faster. Run by the shop's
-- owner role, as version 2.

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
