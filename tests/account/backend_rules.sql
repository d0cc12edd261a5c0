-- Row-level rules and the failure codes of add_club_member, checked as the
-- users themselves: each statement runs as `authenticated` with the user's
-- claims, inside a block that is rolled back, so the cases stay independent.
\set ON_ERROR_STOP 1
\set QUIET 1
begin;
select plan(17);

create function pg_temp.act_as(who uuid) returns void language sql as $$
  select set_config('request.jwt.claims', json_build_object('sub', who)::text, true);
$$;

-- The error text of `stmt` run as `who`, or 'done' when it succeeded.
create function pg_temp.error_as(who uuid, stmt text) returns text language plpgsql as $$
begin
  perform pg_temp.act_as(who);
  begin
    execute 'set local role authenticated';
    execute stmt;
    raise exception 'done';
  exception when others then
    return sqlerrm;
  end;
end $$;

-- The number of rows `query` gives `who`.
create function pg_temp.count_as(who uuid, query text) returns bigint language plpgsql as $$
declare
  n bigint;
begin
  perform pg_temp.act_as(who);
  begin
    execute 'set local role authenticated';
    execute 'select count(*) from (' || query || ') q' into n;
    raise exception 'done';
  exception when others then
    if sqlerrm <> 'done' then raise; end if;
  end;
  return n;
end $$;

select auth.create_user('owner@rules.test', 'Owner-Passwort-1') as owner \gset
select auth.create_user('admin1@rules.test', 'Admin-Passwort-1') as admin1 \gset
select auth.create_user('admin2@rules.test', 'Admin-Passwort-2') as admin2 \gset
select auth.create_user('trainer@rules.test', 'Trainer-Passwort-1') as trainer \gset
select auth.create_user('outsider@rules.test', 'Outsider-Passwort-1') as outsider \gset
select auth.create_user('unconfirmed@rules.test', 'Neu-Passwort-1', '{}', false) as unconfirmed \gset
select auth.create_user('other@rules.test', 'Other-Passwort-1') as other \gset

select pg_temp.act_as(:'owner');
select public.create_club_workspace('  Cheer Stars ') as club \gset
select pg_temp.act_as(:'other');
select public.create_club_workspace('Andere') as other_club \gset
insert into public.workspace_members (workspace_id, user_id, role)
values (:'club', :'admin1', 'admin'), (:'club', :'admin2', 'admin'), (:'club', :'trainer', 'trainer');

-- Each user sees only their own profile, workspaces and memberships.
select is(pg_temp.count_as(:'owner', 'select * from public.profiles'), 1::bigint, 'one profile: the own one');
select is(pg_temp.count_as(:'owner', format('select * from public.profiles where id = %L', :'other')), 0::bigint,
          'another user''s profile is hidden');
select is(pg_temp.count_as(:'owner', 'select * from public.account_workspace_overview'), 2::bigint,
          'own workspaces: personal and club');
select is(pg_temp.count_as(:'owner', format('select * from public.workspaces where id = %L', :'other_club')), 0::bigint,
          'another user''s club is hidden');
select is(pg_temp.count_as(:'outsider', format('select * from public.workspace_members where workspace_id = %L', :'club')),
          0::bigint, 'an outsider sees no members of the club');
select is(pg_temp.count_as(:'trainer', 'select * from public.workspace_members'), 2::bigint,
          'the member table shows only the own memberships');
select is(pg_temp.count_as(:'trainer', format('select * from public.account_club_member_overview() where workspace_id = %L', :'club')),
          4::bigint, 'the member overview lists the fellow members of the own club');
select is(pg_temp.count_as(:'outsider', 'select * from public.account_club_member_overview()'), 0::bigint,
          'the member overview shows nothing of clubs one is not in');
select is((select name from public.workspaces where id = :'club'), 'Cheer Stars', 'club names are stored trimmed');

-- The seven failure codes of add_club_member.
select is(pg_temp.error_as(who::uuid, format('select public.add_club_member(%L, %L, %L)', :'club', email, role)), code, why)
from (values
  ('club_member_email_invalid', :'owner', 'kein-email', 'viewer', 'an address without @'),
  ('club_member_forbidden', :'trainer', 'outsider@rules.test', 'viewer', 'a trainer may not add access'),
  ('club_member_admin_forbidden', :'admin1', 'outsider@rules.test', 'admin', 'only the owner adds administrators'),
  ('club_member_account_not_found', :'owner', 'nobody@rules.test', 'viewer', 'no account for the address'),
  ('club_member_email_not_confirmed', :'owner', 'unconfirmed@rules.test', 'viewer', 'the address is not confirmed'),
  ('club_member_already_member', :'owner', ' Trainer@Rules.test ', 'viewer', 'already in the club'),
  ('club_member_admin_limit', :'owner', 'outsider@rules.test', 'admin', 'two administrators already')
) as cases (code, who, email, role, why);

select is(pg_temp.error_as(:'owner', format('select public.add_club_member(%L, %L, %L)', :'club', 'outsider@rules.test', 'technician')),
          'done', 'the owner gives a confirmed account access');

select * from finish();
rollback;
