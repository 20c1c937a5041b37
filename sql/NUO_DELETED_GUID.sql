create table NUO_DELETED_GUID (
    DELETED_GUID            char(36),
    GUID_TYPE               int,
    DT_DELETED              char(19)
);
