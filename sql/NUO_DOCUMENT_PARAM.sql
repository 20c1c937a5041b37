create table NUO_DOCUMENT_PARAM (
    DOCUMENT_GUID           char(36),
    PARAM_NAME              varchar(50),
    PARAM_VALUE             varchar(3000)
);
create index NUO_DOCUMENT_PARAM_INDEX on NUO_DOCUMENT_PARAM (DOCUMENT_GUID, PARAM_NAME);
