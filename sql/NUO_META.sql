create table NUO_META (
    META_NAME               varchar(50),
    META_KEY                varchar(50),
    META_VALUE              varchar(3000),
    DT_MODIFIED             char(19)
);
create index NUO_META_INDEX on NUO_META (META_NAME, META_KEY);
