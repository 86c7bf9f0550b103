-- Roles of the office's accounts, in the database served by scripts/servidor.
-- The clerks' accounts attach with one of them; nothing is granted to the
-- accounts themselves or to PUBLIC, so an account attached without its role
-- reads none of the application's tables. Neither role may change the schema.
--
--   VIRKO_CAPTURA    reads the catalogues and the targets; reads, inserts,
--                    updates and deletes unit-months (capture, SINBA files,
--                    workbooks, the progress list and CSV imports write only
--                    these tables).
--   VIRKO_ENCARGADO  the same, and also writes the annual targets.
--
-- TBL_RESPALDO_SERVIDOR holds one row: when the server PC's last verified
-- backup was made (scripts/servidor respalda writes it as SYSDBA); both
-- roles read it, for a client's status bar and before an import.
--
-- Applied by virko-creabd when it builds a database and by scripts/servidor
-- every time it serves one, so every statement may run again: the roles are
-- created only when missing, and a repeated GRANT changes nothing. The
-- targets table may be missing in a database built before it existed; its
-- grants are then skipped until a later start finds it.
--
-- Format, read also by the builder: statements end with ";" except inside
-- the SET TERM block, whose statements end with "^"; lines starting with
-- "--" are comments.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'VIRKO_CAPTURA')) THEN
    EXECUTE STATEMENT 'CREATE ROLE VIRKO_CAPTURA';
  IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'VIRKO_ENCARGADO')) THEN
    EXECUTE STATEMENT 'CREATE ROLE VIRKO_ENCARGADO';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TBL_RESPALDO_SERVIDOR')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TBL_RESPALDO_SERVIDOR (ID SMALLINT NOT NULL PRIMARY KEY, VERIFICADO TIMESTAMP NOT NULL)';
END^
SET TERM ; ^
COMMIT;

GRANT SELECT ON CATJUR TO ROLE VIRKO_CAPTURA;
GRANT SELECT ON CATMESES TO ROLE VIRKO_CAPTURA;
GRANT SELECT ON CATCLUES TO ROLE VIRKO_CAPTURA;
GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_BIOLOGICOS TO ROLE VIRKO_CAPTURA;
GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_INFLUENZA TO ROLE VIRKO_CAPTURA;

GRANT SELECT ON CATJUR TO ROLE VIRKO_ENCARGADO;
GRANT SELECT ON CATMESES TO ROLE VIRKO_ENCARGADO;
GRANT SELECT ON CATCLUES TO ROLE VIRKO_ENCARGADO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_BIOLOGICOS TO ROLE VIRKO_ENCARGADO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_INFLUENZA TO ROLE VIRKO_ENCARGADO;

GRANT SELECT ON TBL_RESPALDO_SERVIDOR TO ROLE VIRKO_CAPTURA;
GRANT SELECT ON TBL_RESPALDO_SERVIDOR TO ROLE VIRKO_ENCARGADO;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TBL_METAS')) THEN
  BEGIN
    EXECUTE STATEMENT 'GRANT SELECT ON TBL_METAS TO ROLE VIRKO_CAPTURA';
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_METAS TO ROLE VIRKO_ENCARGADO';
  END
END^
SET TERM ; ^
COMMIT;
